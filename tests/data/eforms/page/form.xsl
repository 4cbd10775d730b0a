<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/">
<html>
<head>
<title>Cabin Report</title>
<script type="text/javascript"><![CDATA[
window.__calls = [];
function resolvePromise(id, value, isBase64, error) { window.__calls.push('resolve:' + id + ':' + error); }
function fields() {
  var f = document.getElementById('f'), parts = [];
  for (var i = 0; i < f.elements.length; i++)
    parts.push(encodeURIComponent(f.elements[i].name) + '=' + encodeURIComponent(f.elements[i].value));
  return parts.join('&');
}
function submitForm(action) {
  window.__calls.push('submit:' + action);
  window.webkit.messageHandlers.submitFormData.postMessage({ promiseId: 'submit-' + action, formData: fields() });
}
function finalize(action) {
  var body = { promiseId: 'fin' };
  if (action !== null) body.action = action;
  window.webkit.messageHandlers.finalizeEForm.postMessage(body);
}
function disableAll() {
  window.__calls.push('disableAll');
  var f = document.getElementById('f');
  for (var i = 0; i < f.elements.length; i++) f.elements[i].disabled = true;
}
function prepareDocumentForExport() { window.__calls.push('prepare'); }
function setTheme(name) { window.__calls.push('theme:' + name); document.body.className = name; }
]]></script>
</head>
<body>
<h1>Cabin Report</h1>
<form id="f" onsubmit="return false;">
<p>Flight <input name="Flight" value="{/CabinReport/Flight}"/></p>
<p>Seat <input name="Seat" value="{/CabinReport/Seat}"/></p>
<p>Remarks <input name="Remarks" value="{/CabinReport/Remarks}"/></p>
</form>
<button id="pageSave" onclick="finalize('save')">Save in page</button>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
