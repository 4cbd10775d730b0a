// In-page search of the web page screens: marks every occurrence of a text in the page's text
// and steps through the marks. Evaluated again before every search.
var OVJS_SearchResults = [];
var OVJS_CurrentIndex = -1;

function OVJS_RemoveAllHighlights() {
  var marks = document.querySelectorAll('span.ovjs-highlight');
  for (var i = 0; i < marks.length; i++) {
    var mark = marks[i];
    var parent = mark.parentNode;
    parent.replaceChild(document.createTextNode(mark.textContent), mark);
    parent.normalize();
  }
  OVJS_SearchResults = [];
  OVJS_CurrentIndex = -1;
}

function OVJS_HighlightAllOccurencesOfString(text) {
  OVJS_RemoveAllHighlights();
  if (!text || !document.body) return 0;
  var needle = text.toLowerCase();
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: function (node) {
      var tag = node.parentNode && node.parentNode.nodeName;
      return (tag === 'SCRIPT' || tag === 'STYLE') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    }
  });
  var nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  nodes.forEach(function (node) {
    var value = node.nodeValue;
    var lower = value.toLowerCase();
    var at = lower.indexOf(needle);
    if (at < 0) return;
    var fragment = document.createDocumentFragment();
    var last = 0;
    while (at >= 0) {
      fragment.appendChild(document.createTextNode(value.substring(last, at)));
      var mark = document.createElement('span');
      mark.className = 'ovjs-highlight';
      mark.style.backgroundColor = 'yellow';
      mark.style.color = 'black';
      mark.textContent = value.substr(at, text.length);
      fragment.appendChild(mark);
      OVJS_SearchResults.push(mark);
      last = at + text.length;
      at = lower.indexOf(needle, last);
    }
    fragment.appendChild(document.createTextNode(value.substring(last)));
    node.parentNode.replaceChild(fragment, node);
  });
  if (OVJS_SearchResults.length > 0) OVJS_SelectEntry(0);
  return OVJS_SearchResults.length;
}

function OVJS_SelectEntry(index) {
  if (OVJS_SearchResults.length === 0) return -1;
  if (OVJS_CurrentIndex >= 0 && OVJS_SearchResults[OVJS_CurrentIndex])
    OVJS_SearchResults[OVJS_CurrentIndex].style.backgroundColor = 'yellow';
  OVJS_CurrentIndex = (index + OVJS_SearchResults.length) % OVJS_SearchResults.length;
  var mark = OVJS_SearchResults[OVJS_CurrentIndex];
  mark.style.backgroundColor = 'orange';
  if (mark.scrollIntoView) mark.scrollIntoView({ block: 'center' });
  return OVJS_CurrentIndex;
}

function OVJS_NextEntry() { return OVJS_SelectEntry(OVJS_CurrentIndex + 1); }
function OVJS_PreviousEntry() { return OVJS_SelectEntry(OVJS_CurrentIndex - 1); }
