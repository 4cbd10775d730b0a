// The page side of the app's page bridge.
//
// The app registers one message handler per bridge function; a page posts
//   window.webkit.messageHandlers.NAME.postMessage({ promiseId: ID, ...arguments })
// and the app answers every such message once, by calling in the page
//   resolvePromise(ID, value, isBase64, error)      (most functions)
//   resolvePromise(ID, value, error)                (the briefing and eForm functions)
// where value is null, a script value, or a text that is the Base64 of UTF-8 text when isBase64
// is true, and error is null on success or a message.
//
// This script turns that exchange into promises: orvantaHandler.call(NAME, arguments) and one
// function per bridge function (orvantaHandler.readJsonDataFromFile(fileName), ...). A call
// resolves with the decoded value, or rejects with an Error whose message is the app's error
// text. A page that keeps its own resolvePromise (declared after this script has run) takes the
// replies over; one defined before this script still receives the replies to ids it issued.
//
// Runs at the start of every document, in every frame, and may run twice (injected and loaded by
// a script tag): the second run does nothing.
(function () {
  'use strict';
  if (window.orvantaHandler && window.orvantaHandler.__orvantaHandler === 1)
    return;

  var pending = {};
  var counter = 0;
  var previousResolve = typeof window.resolvePromise === 'function' ? window.resolvePromise : null;

  function newPromiseId(name) {
    counter += 1;
    return 'ov-' + name + '-' + Date.now().toString(36) + '-' + counter + '-' + Math.floor(Math.random() * 1e9).toString(36);
  }

  // The text whose UTF-8 bytes the Base64 text holds.
  function decodeBase64(text) {
    var binary = window.atob(String(text).replace(/[\r\n]/g, ''));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++)
      bytes[i] = binary.charCodeAt(i);
    if (typeof TextDecoder === 'function')
      return new TextDecoder('utf-8').decode(bytes);
    var escaped = '';
    for (var j = 0; j < bytes.length; j++)
      escaped += '%' + ('0' + bytes[j].toString(16)).slice(-2);
    return decodeURIComponent(escaped);
  }

  function BridgeError(message, name) {
    var error = new Error(String(message));
    error.name = 'OrvantaBridgeError';
    error.bridgeFunction = name;
    return error;
  }

  function handlerFor(name) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    return handlers && handlers[name] && typeof handlers[name].postMessage === 'function' ? handlers[name] : null;
  }

  // Posts the message and returns the promise of its reply.
  function call(name, args) {
    return new Promise(function (resolve, reject) {
      var handler = handlerFor(name);
      if (!handler) {
        reject(BridgeError('The app offers no "' + name + '" to this page', name));
        return;
      }
      var id = newPromiseId(name);
      var body = {};
      if (args && typeof args === 'object') {
        for (var key in args) {
          if (Object.prototype.hasOwnProperty.call(args, key) && args[key] !== undefined)
            body[key] = args[key];
        }
      }
      body.promiseId = id;
      pending[id] = { resolve: resolve, reject: reject, name: name };
      try {
        handler.postMessage(body);
      } catch (e) {
        delete pending[id];
        reject(e);
      }
    });
  }

  window.resolvePromise = function (id, value, isBase64, error) {
    // The three-argument replies carry the error third.
    if (arguments.length <= 3) {
      error = isBase64;
      isBase64 = false;
    }
    var entry = pending[id];
    if (!entry) {
      if (previousResolve)
        return previousResolve.apply(this, arguments);
      return undefined;
    }
    delete pending[id];
    if (error !== null && error !== undefined && error !== false) {
      entry.reject(BridgeError(error, entry.name));
      return undefined;
    }
    var result = value === undefined ? null : value;
    if (isBase64 === true && typeof result === 'string') {
      try {
        result = decodeBase64(result);
      } catch (e) {
        entry.reject(BridgeError('The app sent a value that is no Base64 text', entry.name));
        return undefined;
      }
    } else if (entry.name === 'readXMLElementFromFileWithXPath' && result === 'null') {
      // Nothing found comes as the text null.
      result = null;
    }
    entry.resolve(result);
    return undefined;
  };

  function text(value) {
    if (value === undefined || value === null)
      return value;
    return typeof value === 'string' ? value : JSON.stringify(value);
  }

  var api = {
    __orvantaHandler: 1,
    call: call,
    decodeBase64: decodeBase64,
    // The replies still awaited.
    pendingCount: function () { return Object.keys(pending).length; },

    // Files next to the page.
    readJsonDataFromFile: function (fileName) { return call('readJsonDataFromFile', { fileName: fileName }); },
    saveJsonDataToFile: function (fileName, jsonData) { return call('saveJsonDataToFile', { fileName: fileName, jsonData: text(jsonData) }); },
    readXMLDataFromFile: function (fileName) { return call('readXMLDataFromFile', { fileName: fileName }); },
    saveXMLDataToFile: function (fileName, xmlData) { return call('saveXMLDataToFile', { fileName: fileName, xmlData: xmlData }); },
    readDataFromFile: function (fileName, location) { return call('readDataFromFile', { fileName: fileName, location: location }); },
    saveDataToFile: function (fileName, data, location) {
      return call('saveDataToFile', { fileName: fileName, data: data, location: location === undefined ? '' : location });
    },
    saveBinaryDataToFile: function (fileName, dataString) { return call('saveBinaryDataToFile', { fileName: fileName, dataString: dataString }); },
    deleteFile: function (fileName) { return call('deleteFile', { fileName: fileName }); },

    // Form data and XML.
    submitFormData: function (formData) { return call('submitFormData', { formData: formData }); },
    saveFormDataToFile: function (fileName, formData, templateFileName) {
      return call('saveFormDataToFile', { fileName: fileName, formData: formData, templateFileName: templateFileName });
    },
    generateXmlFileFromFileWithXPAthArray: function (fileName, destFileName, dataTransferArray) {
      return call('generateXmlFileFromFileWithXPAthArray', { fileName: fileName, destFileName: destFileName, dataTransferArray: dataTransferArray });
    },
    readXMLElementFromFileWithXPath: function (fileName, xPath) { return call('readXMLElementFromFileWithXPath', { fileName: fileName, xPath: xPath }); },
    readXMLValueFromFileWithXPath: function (fileName, xPath) { return call('readXMLValueFromFileWithXPath', { fileName: fileName, xPath: xPath }); },
    readXMLAttributeFromFileWithXpathAttributeName: function (fileName, xPath, attributeName) {
      return call('readXMLAttributeFromFileWithXpathAttributeName', { fileName: fileName, xPath: xPath, attributeName: attributeName });
    },

    // The transfer area.
    readFileContentAtTransferPath: function (filePath, withUserInteraction) {
      return call('readFileContentAtTransferPath', { filePath: filePath, withUserInteraction: withUserInteraction === true });
    },
    copyFileAtTransferPath: function (filePath) { return call('copyFileAtTransferPath', { filePath: filePath }); },

    // Environment.
    getEnvironment: function (environmentPath) { return call('getEnvironment', { environmentPath: environmentPath }); },
    setEnvironment: function (environmentPath, jsonObj) { return call('setEnvironment', { environmentPath: environmentPath, jsonObj: text(jsonObj) }); },

    // Device and server.
    composeEmail: function (recipients, subject, body, attachments) {
      return call('composeEmail', { recipients: recipients || [], subject: subject || '', body: body || '', attachments: attachments || {} });
    },
    startQRCodeReader: function () { return call('startQRCodeReader', {}); },
    uploadFile: function (fileName, uploadFileName, content, type) {
      return call('uploadFile', { fileName: fileName, uploadFileName: uploadFileName, content: content, type: type });
    },
    getPlatformInfo: function () { return call('getPlatformInfo', {}); },
    getModule: function () { return call('getModule', {}); },
    getState: function () { return call('getState', {}); },
    getWeatherTilesBaseUrl: function () { return call('getWeatherTilesBaseUrl', {}); },
    testPromiseResult: function () { return call('testPromiseResult', {}); },

    // eForm pages.
    finalizeEForm: function (action) { return call('finalizeEForm', { action: action }); },

    // Briefing pages.
    willChangeValuesInFile: function (fileName, data, templateFileName, formDataArray) {
      return call('willChangeValuesInFile', { fileName: fileName, data: data, templateFileName: templateFileName, formDataArray: formDataArray });
    },
    willSaveXmlNodeIntoFile: function (fileName, data, templateFileName, formDataArray) {
      return call('willSaveXmlNodeIntoFile', { fileName: fileName, data: data, templateFileName: templateFileName, formDataArray: formDataArray });
    },
    setBriefingNote: function (id, value) { return call('setBriefingNote', { id: id, value: value }); },
    setBriefingFavorite: function (id, value) { return call('setBriefingFavorite', { id: id, value: value === true }); },
    setBriefingAnchorFavorite: function (id, anchorName, displayName, value) {
      return call('setBriefingAnchorFavorite', { id: id, anchorName: anchorName, displayName: displayName, value: value === true });
    },
    setBriefingAnchorNote: function (id, anchorName, displayName, value) {
      return call('setBriefingAnchorNote', { id: id, anchorName: anchorName, displayName: displayName, value: value });
    },
    activateSection: function (sectionName, anchorName) { return call('activateSection', { sectionName: sectionName, anchorName: anchorName }); },
    stateForBriefing: function () { return call('stateForBriefing', {}); },
    generateEFFEntry: function (fileName, topic, title, subfolder) {
      return call('generateEFFEntry', { fileName: fileName, topic: topic, title: title, subfolder: subfolder });
    },
    getWebControlSize: function () { return call('getWebControlSize', {}); },
    activateBriefing: function () { return call('activateBriefing', {}); },
    finalizeBriefing: function () { return call('finalizeBriefing', {}); },
    uploadBriefing: function (type, uploadFileName) { return call('uploadBriefing', { type: type, uploadFileName: uploadFileName }); }
  };

  window.orvantaHandler = api;
})();
