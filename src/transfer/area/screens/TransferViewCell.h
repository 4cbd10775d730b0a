#pragma once

#include "transfer/area/OVFileItem.h"
#include "ui/OVTableViewCell.h"

class QLabel;
class QVBoxLayout;

// The row of one file of the transfer area: the icon of its kind, its name, its kind's name and
// one line each for the creation date, the modification date and the size, as they were read
// when the item was made. Kind and icon come from the app's declared document types, then from
// the desktop's type database.
class TransferViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit TransferViewCell(const QString &reuseIdentifier = QStringLiteral("TransferViewCell"), QWidget *parent = nullptr);

    const OVFileItem &fileItem() const { return m_fileItem; }
    void setFileItem(const OVFileItem &item);

    QLabel *iconImage() const { return m_iconImage; }
    QLabel *fileNameLabel() const { return m_fileNameLabel; }
    QLabel *fileTypeLabel() const { return m_fileTypeLabel; }
    QWidget *fileStackView() const { return m_fileStackView; }
    // The texts of the attribute lines, in order.
    QStringList attributeTexts() const;

    // "0 Byte", "1023 Byte", "1 KB", "1.5 KB", "1 MB": at most one decimal, in the locale's form.
    static QString humanReadableSize(qint64 size);
    // The identifier of a file's kind: the app's declared one, else the desktop's MIME name.
    static QString typeIdentifierForFile(const QString &path);
    static QString typeNameForFile(const QString &path);

    void updateCell() override;

private:
    void addAttributeRow(const QString &iconName, const QString &text, const QString &fallbackFormat);

    OVFileItem m_fileItem;
    QString m_typeIdentifier;
    QLabel *m_iconImage = nullptr;
    QWidget *m_fileStackView = nullptr;
    QVBoxLayout *m_fileStackLayout = nullptr;
    QLabel *m_fileNameLabel = nullptr;
    QLabel *m_fileTypeLabel = nullptr;
    QList<QLabel *> m_attributeLabels;
    QList<QLabel *> m_attributeIcons;
};
