<?xml version="1.0" encoding="UTF-8"?>
<!-- A cabin defect report as operators write their forms: plain inputs and the app's page
     functions (submitForm, disableAll, setTheme come from the app's scripts). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/">
<html>
<head>
<title>Cabin Defect</title>
</head>
<body>
<h1>Cabin Defect</h1>
<form id="defect" onsubmit="return false;">
<p>Flight <input name="Flight" value="{/CabinDefect/Flight}"/></p>
<p>Seat <input name="Seat" value="{/CabinDefect/Seat}"/></p>
<p>Defect <textarea name="Defect"><xsl:value-of select="/CabinDefect/Defect"/></textarea></p>
<p><label><input type="checkbox" name="Urgent" value="true"><xsl:if test="/CabinDefect/Urgent='true'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if></input> Urgent</label></p>
<p>Category <select name="Category">
<option value="Seat"><xsl:if test="/CabinDefect/Category='Seat'"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>Seat</option>
<option value="Galley"><xsl:if test="/CabinDefect/Category='Galley'"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>Galley</option>
<option value="Lavatory"><xsl:if test="/CabinDefect/Category='Lavatory'"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>Lavatory</option>
</select></p>
<button type="button" id="save" onclick="orvantaHandler.finalizeEForm('save')">Save</button>
</form>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
