#pragma once

#include "ui/OVTableViewCell.h"

class DeploymentItem;
class QLabel;

// One catalogue entry in the applications list: icon, title, revision, bundle version, comment,
// the entry's kind and its install and modified dates with their icons.
class ApplicationViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit ApplicationViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    // Shows the entry (its texts and dates, in the theme's document text colour).
    void setDeploymentItem(DeploymentItem *item);
    OVManagedObject *cellEntityObject() const override;

    QLabel *lbliPadTitle() const { return m_lbliPadTitle; }
    QLabel *lblRevisionNo() const { return m_lblRevisionNo; }
    QLabel *lblBundleVersion() const { return m_lblBundleVersion; }
    QLabel *appCommentLabel() const { return m_appCommentLabel; }
    QLabel *lblInstallDate() const { return m_lblInstallDate; }
    QLabel *lblModifiedDate() const { return m_lblModifiedDate; }
    QLabel *lbliPadAppType() const { return m_lbliPadAppType; }
    QLabel *imgIcon() const { return m_imgIcon; }
    QLabel *revisionImageView() const { return m_revisionImageView; }
    QLabel *installDateImageView() const { return m_installDateImageView; }
    QLabel *modifiedDateImageView() const { return m_modifiedDateImageView; }
    QWidget *installDateStackView() const { return m_installDateStackView; }

    // The image of the app's resources with that name (a PNG of the icons folder), null when none.
    static QPixmap resourceImage(const QString &name);

private:
    DeploymentItem *m_deploymentItem = nullptr;
    QLabel *m_lbliPadTitle = nullptr;
    QLabel *m_lblRevisionNo = nullptr;
    QLabel *m_lblBundleVersion = nullptr;
    QLabel *m_appCommentLabel = nullptr;
    QLabel *m_lblInstallDate = nullptr;
    QLabel *m_lblModifiedDate = nullptr;
    QLabel *m_lbliPadAppType = nullptr;
    QLabel *m_imgIcon = nullptr;
    QLabel *m_revisionImageView = nullptr;
    QLabel *m_installDateImageView = nullptr;
    QLabel *m_modifiedDateImageView = nullptr;
    QWidget *m_installDateStackView = nullptr;
};
