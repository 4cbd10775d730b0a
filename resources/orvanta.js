// The page functions the app calls in its local pages and forms:
//   submitForm(action)          Save ("save") or Send ("send") of an eForm: posts the page's
//                               fields as the "submitFormData" message; the app writes them into
//                               the form's data file by element name.
//   submitFormData()            the same for a form posted to a local file.
//   disableAll()                a sent eForm is shown with every input disabled.
//   setTheme(name)              the app's theme ("day", "night") as the class of the body, which
//                               the app's orvanta.css styles.
//   prepareDocumentForExport()  readies the page for paper (the day theme) before PDF or print;
//                               the app calls setTheme afterwards to restore it.
//   getEnvironmentReturn(json)  the answer to an "orvanta:" URL asking for the environment.
//
// A page (or form template) that declares one of these functions itself keeps its own: this
// script defines only what is not defined yet, and a declaration in a later script replaces it.
// Fields are what a browser would post: every named input, select and textarea (disabled ones
// too, so that nothing the page shows is lost), checkboxes and radio buttons only when checked,
// no buttons or file inputs. Before posting, the page hears the DOM event "orvanta:submit"
// (detail: { action }) so that it can bring computed fields up to date.
//
// Runs at the start of every document, in every frame, and may run twice: the second run does
// nothing. Uses orvantaHandler (orvanta_Handler.js) when it is there, else posts directly.
(function () {
  'use strict';
  if (window.__orvantaPageFunctions === 1)
    return;
  window.__orvantaPageFunctions = 1;

  var skippedTypes = { button: 1, submit: 1, reset: 1, image: 1, file: 1 };
  var themeNames = ['day', 'night'];

  function define(name, fn) {
    if (typeof window[name] !== 'function')
      window[name] = fn;
  }

  function controls(root) {
    var scope = root || document;
    return scope.querySelectorAll ? scope.querySelectorAll('input[name], select[name], textarea[name]') : [];
  }

  // The page's fields as URL-encoded text ("name=value&..."), in document order.
  function encodedFields() {
    var parts = [];
    var list = controls(document);
    for (var i = 0; i < list.length; i++) {
      var control = list[i];
      var name = control.name;
      if (!name)
        continue;
      var tag = control.tagName.toLowerCase();
      var type = (control.type || '').toLowerCase();
      if (tag === 'input' && skippedTypes[type])
        continue;
      if ((type === 'checkbox' || type === 'radio') && !control.checked)
        continue;
      if (tag === 'select' && control.multiple) {
        for (var j = 0; j < control.options.length; j++) {
          if (control.options[j].selected)
            parts.push(encodeURIComponent(name) + '=' + encodeURIComponent(control.options[j].value));
        }
        continue;
      }
      var value = control.value;
      if ((type === 'checkbox' || type === 'radio') && !control.hasAttribute('value'))
        value = 'true';
      parts.push(encodeURIComponent(name) + '=' + encodeURIComponent(value === undefined || value === null ? '' : String(value)));
    }
    return parts.join('&');
  }

  function post(name, args) {
    if (window.orvantaHandler && typeof window.orvantaHandler.call === 'function')
      return window.orvantaHandler.call(name, args);
    return new Promise(function (resolve, reject) {
      var handlers = window.webkit && window.webkit.messageHandlers;
      if (!handlers || !handlers[name]) {
        reject(new Error('The app offers no "' + name + '" to this page'));
        return;
      }
      var body = {};
      for (var key in args)
        body[key] = args[key];
      body.promiseId = 'ov-page-' + name + '-' + Date.now().toString(36) + '-' + Math.floor(Math.random() * 1e9).toString(36);
      handlers[name].postMessage(body);
      // Without orvantaHandler nothing tracks the reply; the app has the data.
      resolve(null);
    });
  }

  function announce(action) {
    try {
      var event = new CustomEvent('orvanta:submit', { detail: { action: action } });
      document.dispatchEvent(event);
    } catch (e) {
      // A listener's failure must not keep the data from the app.
    }
  }

  define('submitForm', function (action) {
    announce(action);
    window.orvantaLastSubmitAction = action;
    return post('submitFormData', { formData: encodedFields(), action: action });
  });

  define('submitFormData', function () {
    announce('post');
    return post('submitFormData', { formData: encodedFields() });
  });

  define('disableAll', function () {
    var list = document.querySelectorAll('input, select, textarea, button, fieldset');
    for (var i = 0; i < list.length; i++)
      list[i].disabled = true;
    var editable = document.querySelectorAll('[contenteditable]');
    for (var j = 0; j < editable.length; j++)
      editable[j].setAttribute('contenteditable', 'false');
    if (document.body)
      document.body.classList.add('orvanta-disabled');
    return true;
  });

  define('setTheme', function (name) {
    var body = document.body;
    if (!body || typeof name !== 'string' || !name)
      return false;
    for (var i = 0; i < themeNames.length; i++)
      body.classList.remove(themeNames[i]);
    if (themeNames.indexOf(name) < 0)
      themeNames.push(name);
    body.classList.add(name);
    return true;
  });

  define('prepareDocumentForExport', function () {
    if (typeof window.OVJS_RemoveAllHighlights === 'function')
      window.OVJS_RemoveAllHighlights();
    if (document.activeElement && typeof document.activeElement.blur === 'function')
      document.activeElement.blur();
    return window.setTheme('day');
  });

  var environmentWaiters = [];
  define('getEnvironmentReturn', function (json) {
    var value = null;
    try {
      value = typeof json === 'string' && json ? JSON.parse(json) : null;
    } catch (e) {
      value = null;
    }
    window.orvantaEnvironment = value;
    var waiting = environmentWaiters;
    environmentWaiters = [];
    for (var i = 0; i < waiting.length; i++)
      waiting[i](value);
    return true;
  });

  // The environment through the app's URL channel; resolves with the parsed variables.
  window.orvantaRequestEnvironment = function () {
    return new Promise(function (resolve) {
      environmentWaiters.push(resolve);
      var frame = document.createElement('iframe');
      frame.style.display = 'none';
      frame.src = 'orvanta://rpc?orvarpc=1&method=getEnvironment&params=' + encodeURIComponent('{}');
      (document.body || document.documentElement).appendChild(frame);
      setTimeout(function () {
        if (frame.parentNode)
          frame.parentNode.removeChild(frame);
      }, 1000);
    });
  };

  window.orvantaEncodedFields = encodedFields;
})();
