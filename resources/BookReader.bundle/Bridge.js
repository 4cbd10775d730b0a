// The reader's page script: what the reader asks of a chapter page (fonts, night mode,
// highlights, anchors, reading aloud) and the taps it hears back. Taps go to the reader as URL
// texts over the page's message channel; without one (a plain browser) they navigate.
(function () {
  'use strict';

  var thisHighlight = null;
  var sentenceIndex = -1;
  var fontClasses = ['andada', 'lato', 'lora', 'raleway'];
  var sizeClasses = ['textSizeOne', 'textSizeTwo', 'textSizeThree', 'textSizeFour', 'textSizeFive'];
  var overlayClasses = ['mediaOverlayStyle0', 'mediaOverlayStyle1', 'mediaOverlayStyle2'];

  function post(url) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.bookReaderNavigation) {
      handlers.bookReaderNavigation.postMessage(url);
    } else {
      window.location.href = url;
    }
  }

  function html() { return document.documentElement; }

  function replaceClass(element, family, chosen) {
    family.forEach(function (name) { element.classList.remove(name); });
    if (chosen) { element.classList.add(chosen); }
  }

  function rectText(rect) {
    return '{{' + rect.left + ',' + rect.top + '},{' + rect.width + ',' + rect.height + '}}';
  }

  function newHighlightId() {
    var bytes = new Uint8Array(16);
    window.crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) { return ('0' + b.toString(16)).slice(-2); }).join('');
  }

  function unwrap(element) {
    if (!element || !element.parentNode) { return; }
    var parent = element.parentNode;
    while (element.firstChild) { parent.insertBefore(element.firstChild, element); }
    parent.removeChild(element);
    parent.normalize();
  }

  // The page that says a chapter cannot be shown is no text of the book: nothing of it is
  // selected, highlighted or stored.
  function isUnreadableChapter() { return !!document.getElementById('orvantaUnreadableChapter'); }

  function wrapSelection(cssClass, handler) {
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed || isUnreadableChapter()) { return ''; }
    var range = selection.getRangeAt(0);
    var element = document.createElement('highlight');
    // The stored form reads these three attributes in this order.
    element.setAttribute('id', newHighlightId());
    element.setAttribute('onclick', handler + '(this);');
    element.setAttribute('class', cssClass);
    element.appendChild(range.extractContents());
    range.insertNode(element);
    selection.removeAllRanges();
    thisHighlight = element;
    return JSON.stringify([{
      id: element.id,
      rect: rectText(element.getBoundingClientRect()),
      startOffset: String(range.startOffset),
      endOffset: String(range.endOffset)
    }]);
  }

  window.getSelectedText = function () {
    var selection = window.getSelection();
    return selection ? selection.toString() : '';
  };
  window.highlightString = function (cssClass) { return wrapSelection(cssClass, 'callHighlightURL'); };
  window.highlightStringWithNote = function (cssClass) { return wrapSelection(cssClass, 'callHighlightWithNoteURL'); };
  window.getHTML = function () { return html().outerHTML; };
  window.getHighlightId = function () { return thisHighlight ? thisHighlight.id : ''; };
  window.removeThisHighlight = function () {
    var id = thisHighlight ? thisHighlight.id : '';
    unwrap(thisHighlight);
    thisHighlight = null;
    return id;
  };
  window.setHighlightStyle = function (cssClass) {
    if (!thisHighlight) { return ''; }
    thisHighlight.setAttribute('class', cssClass);
    return thisHighlight.id;
  };
  window.removeHighlightById = function (id) {
    var element = document.getElementById(id);
    if (element && element.tagName.toLowerCase() === 'highlight') { unwrap(element); }
    return id;
  };

  window.callHighlightURL = function (element) {
    thisHighlight = element;
    post('highlight://' + encodeURIComponent(rectText(element.getBoundingClientRect())));
    return false;
  };
  window.callHighlightWithNoteURL = function (element) {
    thisHighlight = element;
    post('highlight-with-note://' + encodeURIComponent(rectText(element.getBoundingClientRect())));
    return false;
  };

  // A chapter in vertical lines read in a downward layout: its lines follow each other sideways,
  // leftwards (-1) or rightwards (1); 0 for lines that follow each other downwards, and for a
  // chapter paged sideways, whose columns already run the lines' way.
  function sidewaysFlow() {
    if (getComputedStyle(html()).columnWidth !== 'auto') { return 0; }
    var mode = getComputedStyle(document.body || html()).writingMode;
    if (mode === 'vertical-rl' || mode === 'sideways-rl') { return -1; }
    if (mode === 'vertical-lr' || mode === 'sideways-lr') { return 1; }
    return 0;
  }
  window.getLineFlow = function () { return String(sidewaysFlow()); };
  // Such a chapter goes on where its lines go: the wheel turned down and the keys that move
  // downwards move it sideways, a page key by a whole screen. At the chapter's ends the reader
  // gets the wheel and keys as for any chapter.
  function moveSideways(flow, by) {
    var before = window.scrollX;
    window.scrollBy(flow * by, 0);
    return window.scrollX !== before;
  }
  document.addEventListener('wheel', function (event) {
    var flow = sidewaysFlow();
    if (!flow || event.ctrlKey || event.deltaY === 0 || Math.abs(event.deltaX) > Math.abs(event.deltaY)) { return; }
    var unit = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? window.innerWidth : 1;
    if (moveSideways(flow, event.deltaY * unit)) { event.preventDefault(); }
  }, {passive: false});
  document.addEventListener('keydown', function (event) {
    var flow = sidewaysFlow();
    var target = event.target;
    if (!flow || event.ctrlKey || event.altKey || event.metaKey || (target && (target.isContentEditable || /^(input|textarea|select)$/i.test(target.tagName)))) { return; }
    var page = window.innerWidth;
    var end = document.scrollingElement ? document.scrollingElement.scrollWidth : 0;
    var by = {PageDown: page, PageUp: -page, ArrowDown: 40, ArrowUp: -40, End: end, Home: -end}[event.key];
    if (event.key === ' ') { by = event.shiftKey ? -page : page; }
    if (by === undefined) { return; }
    if (moveSideways(flow, by)) { event.preventDefault(); }
  }, true);

  window.getAnchorOffset = function (anchor, horizontal) {
    var element = document.getElementById(anchor) || document.getElementsByName(anchor)[0];
    if (!element) { return 0; }
    var rect = element.getBoundingClientRect();
    // Lines that follow each other sideways: the element's first line at the chapter's start edge.
    var flow = sidewaysFlow();
    if (flow < 0) { return window.scrollX + rect.right - window.innerWidth; }
    if (flow > 0) { return window.scrollX + rect.left; }
    if (horizontal) {
      var width = window.innerWidth || 1;
      return Math.floor((rect.left + window.scrollX) / width) * width;
    }
    return rect.top + window.scrollY;
  };

  window.audioMarkID = function (cssClass, id) {
    Array.prototype.forEach.call(document.querySelectorAll('.' + CSS.escape(cssClass)), function (element) {
      element.classList.remove(cssClass);
    });
    var element = document.getElementById(id);
    if (element) {
      element.classList.add(cssClass);
      element.scrollIntoView({block: 'center'});
    }
  };

  window.addClassBasedOnClickListener = function (scheme, selector, attribute, selectAll) {
    var elements = String(selectAll) === 'true' ? document.querySelectorAll(selector) : [document.querySelector(selector)];
    Array.prototype.forEach.call(elements, function (element) {
      if (!element) { return; }
      element.addEventListener('click', function (event) {
        var value = element.getAttribute(attribute) || '';
        event.preventDefault();
        event.stopPropagation();
        post(scheme + '://' + encodeURIComponent(value) + '/clientX=' + Math.round(event.clientX) + '&clientY=' + Math.round(event.clientY));
      });
    });
  };

  // Sentences of every paragraph in spans of their own, for reading aloud one by one.
  window.wrappingSentencesWithinPTags = function () {
    Array.prototype.forEach.call(document.querySelectorAll('p'), function (paragraph) {
      if (paragraph.querySelector('span.sentence')) { return; }
      var walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
      var texts = [];
      while (walker.nextNode()) { texts.push(walker.currentNode); }
      texts.forEach(function (node) {
        // Every character belongs to a sentence: a run of stops before any words (an ellipsis, "../")
        // is one of its own, not dropped. A stop ends a sentence only before a blank or the text's
        // end: an address ("lists.debian.org") or a number ("1.5") stays whole.
        var parts = node.nodeValue.match(/(?:[^.!?]|[.!?]+(?!\s|$))+[.!?]*\s*|[.!?]+\s*/g);
        if (!parts) { return; }
        var fragment = document.createDocumentFragment();
        parts.forEach(function (part) {
          var span = document.createElement('span');
          span.className = 'sentence';
          span.textContent = part;
          fragment.appendChild(span);
        });
        node.parentNode.replaceChild(fragment, node);
      });
    });
  };
  // The sentence read aloud is marked by a span around it, so that its own element keeps the
  // exact form the stored highlights' contexts are joined by.
  var readingMark = null;
  function unmarkSentence() {
    if (readingMark) { unwrap(readingMark); readingMark = null; }
  }
  window.getSentenceWithIndex = function (cssClass) {
    unmarkSentence();
    var sentences = document.querySelectorAll('span.sentence');
    sentenceIndex += 1;
    var sentence = sentences[sentenceIndex];
    if (!sentence) { return undefined; }
    readingMark = document.createElement('span');
    readingMark.className = cssClass;
    sentence.parentNode.insertBefore(readingMark, sentence);
    readingMark.appendChild(sentence);
    sentence.scrollIntoView({block: 'center'});
    return sentence.textContent;
  };
  window.resetCurrentSentenceIndex = function () { unmarkSentence(); sentenceIndex = -1; };
  // Reading aloud broke off: the mark goes, and the sentence it was on is the next one asked for.
  window.clearSentenceMark = function () {
    if (readingMark) { unmarkSentence(); sentenceIndex = Math.max(-1, sentenceIndex - 1); }
  };

  window.setMediaOverlayStyleColors = function (color, tint) {
    var style = document.getElementById('orvantaMediaOverlayColors');
    if (!style) {
      style = document.createElement('style');
      style.id = 'orvantaMediaOverlayColors';
      (document.head || html()).appendChild(style);
    }
    style.textContent = 'html.mediaOverlayStyle0 .epub-media-overlay-playing{background-color:' + tint + ';}'
      + 'html.mediaOverlayStyle1 .epub-media-overlay-playing{border-bottom:2px solid ' + color + ';}'
      + 'html.mediaOverlayStyle2 .epub-media-overlay-playing{color:' + color + ';}';
  };
  window.setMediaOverlayStyle = function (name) { replaceClass(html(), overlayClasses, name); };
  window.playAudio = function () {
    var playing = document.querySelector('.epub-media-overlay-playing') || document.querySelector('body [id]');
    if (playing && playing.id) { post('play-audio://' + encodeURIComponent(playing.id)); }
  };

  // Whole minutes at 200 words a minute.
  window.getReadingTime = function () {
    var words = (document.body ? document.body.innerText : '').split(/\s+/).filter(function (w) { return w.length > 0; });
    return String(Math.ceil(words.length / 200));
  };
  window.getBodyText = function () { return document.body ? document.body.innerText : ''; };
  window.setFontName = function (font) { replaceClass(html(), fontClasses, font); };
  // The passage at the top of the screen stays there through a change of text size: the first
  // line of text from the top, down the middle of the screen, is found before the change and
  // brought back after it, to the same height when scrolled down and to its column when paged
  // sideways.
  function passageAtTop() {
    if (!document.caretRangeFromPoint) { return null; }
    var x = Math.round((window.innerWidth || 2) / 2);
    var sideways = getComputedStyle(html()).columnWidth !== 'auto';
    for (var y = 1; y < (window.innerHeight || 0); y += 4) {
      var range = document.caretRangeFromPoint(x, y);
      // Blanks between blocks have no place of their own to come back to; a letter has.
      if (range && range.startContainer.nodeType === Node.TEXT_NODE && range.startContainer.textContent.trim() !== '') {
        var node = range.startContainer;
        var start = Math.min(range.startOffset, Math.max(0, node.length - 1));
        // Paged, nor has a blank or the end of a text (a line that ends short of the middle):
        // the blank that ends a line in the new layout is drawn at its end, a column away from
        // the words after it where the line ends a column. The line below is looked at.
        // Scrolled down, the line is the place: a short one (a heading's) is kept at its height.
        if (sideways && (range.startOffset >= node.length || /\s/.test(node.textContent.charAt(start)))) { continue; }
        var letter = document.createRange();
        letter.setStart(node, start);
        letter.setEnd(node, Math.min(node.length, start + 1));
        if (letter.getBoundingClientRect().height > 0) {
          return {range: letter, top: letter.getBoundingClientRect().top, sideways: sideways};
        }
      }
    }
    return null;
  }
  function bringBack(passage) {
    if (!passage) { return; }
    var rect = passage.range.getBoundingClientRect();
    if (passage.sideways) {
      var width = window.innerWidth || 1;
      window.scrollTo(Math.floor((rect.left + rect.width / 2 + window.scrollX) / width) * width, 0);
    } else {
      window.scrollTo(window.scrollX, Math.max(0, window.scrollY + rect.top - passage.top));
    }
  }
  // A passage as the number of characters of the chapter's text before it: the same at every
  // size and layout, and through the reader's own marks (highlights, sentence spans), which
  // wrap the text without changing it.
  function textNodes() {
    var walker = document.createTreeWalker(document.body || html(), NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) { nodes.push(walker.currentNode); }
    return nodes;
  }
  window.getPassageAtTop = function () {
    if (window.scrollY <= 0 && window.scrollX === 0) { return '0'; }
    var passage = passageAtTop();
    if (!passage) { return ''; }
    var before = 0;
    var nodes = textNodes();
    for (var i = 0; i < nodes.length; i++) {
      if (nodes[i] === passage.range.startContainer) { return String(before + passage.range.startOffset); }
      before += nodes[i].length;
    }
    return '';
  };
  // Where the passage shows at the top: read downwards its line at the top edge, paged sideways
  // the start of the screen page that holds it; '' when the chapter's text does not reach it,
  // 'wait' while the page's fonts are still coming in (the layout is not final).
  window.getPassageOffset = function (count, horizontal) {
    if (document.fonts && document.fonts.status !== 'loaded') { return 'wait'; }
    var nodes = textNodes();
    var left = Number(count);
    for (var i = 0; i < nodes.length; i++) {
      if (left < nodes[i].length) {
        var letter = document.createRange();
        letter.setStart(nodes[i], left);
        letter.setEnd(nodes[i], Math.min(nodes[i].length, left + 1));
        var rect = letter.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0) { left = 0; continue; }
        var flow = sidewaysFlow();
        if (flow < 0) { return String(window.scrollX + rect.right - window.innerWidth); }
        if (flow > 0) { return String(window.scrollX + rect.left); }
        if (horizontal) {
          var width = window.innerWidth || 1;
          return String(Math.floor((rect.left + rect.width / 2 + window.scrollX) / width) * width);
        }
        return String(Math.max(0, rect.top + window.scrollY));
      }
      left -= nodes[i].length;
    }
    return '';
  };
  // Kept while the page stays where the last change put it, so that sizes tried one after
  // another all keep the same passage rather than drift.
  var sizePassage = null;
  window.setFontSize = function (size) {
    var moved = !sizePassage || sizePassage.scrollX !== window.scrollX || sizePassage.scrollY !== window.scrollY;
    if (moved) { sizePassage = window.scrollY > 0 || window.scrollX !== 0 ? passageAtTop() : null; }
    replaceClass(html(), sizeClasses, size);
    bringBack(sizePassage);
    if (sizePassage) { sizePassage.scrollX = window.scrollX; sizePassage.scrollY = window.scrollY; }
  };
  window.nightMode = function (on) { html().classList.toggle('nightMode', !!on); };
  // The passage at the top stays there too when the page changes height (a rotation, a window
  // made lower, the bars sliding in or out): noted after every scroll, brought back after every
  // change of size; the page's move back notes nothing new.
  var restingPassage = null;
  function noteWhereKept() {
    restingPassage.scrollX = window.scrollX;
    restingPassage.scrollY = window.scrollY;
    restingPassage.width = window.innerWidth;
    restingPassage.height = window.innerHeight;
  }
  function noteRestingPassage() {
    restingPassage = window.scrollY > 0 || window.scrollX !== 0 ? passageAtTop() : null;
    if (restingPassage) { noteWhereKept(); }
  }
  function keepRestingPassage() {
    if (!restingPassage) { return; }
    bringBack(restingPassage);
    noteWhereKept();
  }
  // The reader's own moves (its page keys, a restored place, an anchor) note their passage at
  // once: the engine tells of a scroll only at its next frame, and by then a change of size may
  // already have laid the page out anew, with another passage at the old offset.
  window.scrollPageTo = function (x, y) {
    window.scrollTo(x, y);
    noteRestingPassage();
  };
  window.addEventListener('scroll', function () {
    // The engine may tell of a scroll (its own, as the new layout holds the page inside the
    // chapter, or one from before) after the page has taken a new size and before it tells of
    // the size: the passage noted before is the one to bring back, not the new layout's.
    if (restingPassage && (restingPassage.width !== window.innerWidth || restingPassage.height !== window.innerHeight)) {
      keepRestingPassage();
      return;
    }
    if (restingPassage && restingPassage.scrollX === window.scrollX && restingPassage.scrollY === window.scrollY) { return; }
    noteRestingPassage();
  }, {passive: true});
  window.addEventListener('resize', function () {
    keepRestingPassage();
  });

  // The reader's menu, asked for when a selection ends (the button let go over selected text)
  // or on a right click over one; the engine's own menu never shows in a chapter.
  function askForSelectionMenu() {
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed || isUnreadableChapter()) { return; }
    post('selection://' + encodeURIComponent(rectText(selection.getRangeAt(0).getBoundingClientRect())));
  }
  // The selection is final when the button comes up (timers do not run in the reader's pages).
  document.addEventListener('mouseup', function (event) {
    if (event.button === 0) { askForSelectionMenu(); }
  }, true);
  document.addEventListener('contextmenu', function (event) {
    event.preventDefault();
    askForSelectionMenu();
  }, true);

  // Taps, heard here: the book's own handlers (the onclick a stored highlight carries among them)
  // never run in the reader. A tap on a highlight reports it; a tap on another element with an
  // id may start reading aloud there (the reader decides, by the book).
  document.addEventListener('click', function (event) {
    var highlight = event.target && event.target.closest ? event.target.closest('highlight') : null;
    if (highlight) {
      event.preventDefault();
      event.stopPropagation();
      var withNote = (highlight.getAttribute('onclick') || '').indexOf('callHighlightWithNoteURL') === 0;
      (withNote ? window.callHighlightWithNoteURL : window.callHighlightURL)(highlight);
      return;
    }
    // Every other click is a tap for the reader's bars (it looks at the selection itself).
    post('tap://');
    // The click that ends a drag over text is a selection, not a tap.
    var selection = window.getSelection();
    if (selection && !selection.isCollapsed) { return; }
    var target = event.target;
    while (target && target !== document.body && !target.id) { target = target.parentElement; }
    if (!target || target === document.body) { return; }
    post('play-audio://' + encodeURIComponent(target.id));
  }, true);
})();
