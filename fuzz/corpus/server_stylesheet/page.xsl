<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:import href="common.xsl"/>
<xsl:param name="title"/><xsl:output method="html"/>
<xsl:template match="/"><html><head><title><xsl:value-of select="$title"/></title></head><body>
<p><xsl:value-of select="document('../template.xml')/form/field"/></p>
<p><xsl:value-of select="count(document('/etc/passwd'))"/></p>
<table><xsl:for-each select="//field"><tr><xsl:call-template name="row"/></tr></xsl:for-each></table></body></html></xsl:template>
</xsl:stylesheet>
