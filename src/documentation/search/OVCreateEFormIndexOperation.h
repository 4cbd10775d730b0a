#pragma once

#include "documentation/search/OVCreateIndexOperation.h"

class EReport;

// The index file of an eForm: the text nodes of its extracted "template.xml", joined with one
// space, leaving out embedded images (texts over 100 characters that begin with "data:image").
// An eForm without working folder or template gives an empty file.
class OVCreateEFormIndexOperation : public OVCreateIndexOperation
{
    Q_OBJECT
public:
    explicit OVCreateEFormIndexOperation(EReport *form);

    static QString eFormTextOfTemplate(const QByteArray &templateBytes);

protected:
    Extraction createIndex(QFile &file, OVError *error) override;

private:
    EReport *m_form = nullptr;
};
