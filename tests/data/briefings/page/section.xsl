<?xml version="1.0" encoding="UTF-8"?>
<!-- A briefing section's stylesheet for the page tests: an empty named anchor first, then for
     each document a named anchor (its id, its title as text), a headline of class strheadline
     and its text. The colours follow the class "day" or "night" of the html element; the theme
     link names the night style sheet. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>
<xsl:template match="/">
<html>
<head>
<meta charset="UTF-8"/>
<title><xsl:value-of select="/Orvanta/MappingSection/@name"/></title>
<link rel="stylesheet" type="text/css" href="section-night.css"/>
<style type="text/css">
body { margin: 0; padding: 12px 20px; font-family: sans-serif; font-size: 15px; line-height: 1.4; }
html.night body { background: #1c1c1e; color: #e5e5ea; }
html.day body { background: #ffffff; color: #1c1c1e; }
a[name] { display: block; font-size: 11px; color: #8e8e93; text-decoration: none; }
.strheadline { font-size: 20px; font-weight: bold; margin: 4px 0 8px 0; padding-bottom: 4px; border-bottom: 1px solid #8e8e93; }
html.night .strheadline { color: #64d2ff; }
html.day .strheadline { color: #0a4f9e; }
.document { min-height: 500px; white-space: pre-wrap; }
</style>
</head>
<body id="body">
<a name=""></a>
<xsl:for-each select="//BriefingDocument">
<a name="{Document/@id}"><xsl:value-of select="Document/@title"/></a>
<div class="strheadline"><xsl:value-of select="Document/@title"/></div>
<div class="document"><xsl:value-of select="Document/Text"/><xsl:if test="not(Document/Text)">File <xsl:value-of select="Document/@file"/> (<xsl:value-of select="Document/@type"/>)</xsl:if></div>
</xsl:for-each>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
