#pragma once

#include "documentation/screens/OVDocumentGridViewController.h"
#include "model/Document.h"

#include <QStringList>

// The titles a documentation grid lists, sorted: what a crew member reads on it.
inline QStringList documentGridTitles(OVDocumentGridViewController *grid)
{
    QStringList titles;
    for (Document *document : grid->documents())
        titles << document->displayName();
    titles.sort();
    return titles;
}
