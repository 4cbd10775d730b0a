#pragma once

#include "pdf/ui/Controller/PVViewController.h"

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QString>

class QWidget;

// Base of the reader's bar button items: an action of one reader screen that shows the item's
// image, is named by its action name and, when triggered, presents what the item offers (a
// popover as a rule). Subclasses override image, actionName and presentAnimated. Main thread.
class PVBarButtonItem : public QAction
{
    Q_OBJECT
public:
    explicit PVBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~PVBarButtonItem() override;

    PVViewController *pdfController() const { return m_pdfController; }

    virtual QIcon image() const { return QIcon(); }
    virtual QString actionName() const { return QString(); }
    // Presents what the item offers from the sender (the widget showing the item, or none);
    // the presented popover, or none.
    virtual QWidget *presentAnimated(bool animated, QWidget *sender);

    // The availability test the reader's bars apply to every item they place. The framework's
    // own items decide for themselves; a plain system item placed in a bar is always available.
    static bool isAvailable(const QAction *item);

protected:
    // Takes the image and name into the action once a subclass is fully built.
    void updateAppearance();

private:
    QPointer<PVViewController> m_pdfController;
};
