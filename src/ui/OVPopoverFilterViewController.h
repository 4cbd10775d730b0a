#pragma once

#include "ui/OVPopoverMenuViewController.h"

class OVViewsMenuItem;

// The "Filter View" popover of the documentation (filter type 0) and confirmation (1) lists:
// one entry per document view mode that the configuration enables for that list, in the
// configured order. Any other filter type lists nothing.
class OVPopoverFilterViewController : public OVPopoverMenuViewController
{
    Q_OBJECT
public:
    enum FilterType : quint64 { DocumentationFilter = 0, ConfirmationsFilter = 1 };

    explicit OVPopoverFilterViewController(QWidget *parent = nullptr);

    quint64 filterType() const { return m_filterType; }
    void setFilterType(quint64 filterType) { m_filterType = filterType; }

    void initMenuItems() override;
    void configureDocumentationFilter();
    void configureConfirmationsFilter();
    static std::shared_ptr<OVViewsMenuItem> menuItemForViewMode(quint64 viewMode);
    // The position of the first entry for the mode, -1 when there is none.
    qint64 menuItemIndexForViewMode(quint64 viewMode) const;
    QString titleText() const override;

private:
    void appendViewModes(const QVariantList &viewModes);

    quint64 m_filterType = DocumentationFilter;
};
