#pragma once

#include <QWidget>

class OVActivityIndicator;
class QLabel;
class QLineEdit;

// One row of a home widget's table: the caption, the figure in a read-only field and a spinner
// beside the figure that takes no room while hidden. Main thread only.
class OVWidgetCell : public QWidget
{
    Q_OBJECT
public:
    explicit OVWidgetCell(QWidget *parent = nullptr);

    // The row's texts: a figure with its caption, or (no caption) a line of text in the figure's
    // field, which then takes the whole row, left-aligned, so that nothing of it is cut.
    void setTexts(const QString &number, const QString &prompt);
    QLabel *promtpLabel() const { return m_promtpLabel; }
    QLineEdit *numberTextField() const { return m_numberTextField; }
    OVActivityIndicator *activityIndicatorView() const { return m_activityIndicatorView; }
    // The spinner's width and its gap to the figure: 20 and 8 points while shown, 0 otherwise.
    int activityIndicatorWidth() const { return m_activityIndicatorWidth; }
    int spaceToActivityIndicator() const { return m_spaceToActivityIndicator; }
    int numberLabelWidthConstraint() const { return numberLabelWidth; }
    static constexpr int numberLabelWidth = 64;

    bool activityIndicatorVisible() const { return m_activityIndicatorVisible; }
    void setActivityIndicatorVisible(bool visible);
    // Either way the regular system font of 14 points; the theme keeps the size when it styles
    // the field afterwards.
    void setNumberTextFieldNotBold(bool notBold);
    void updateColorScheme();
    // Caption and figure in one colour (the row's own, or the theme's).
    void setTextColor(const QColor &color);

private:
    QLabel *m_promtpLabel;
    QLineEdit *m_numberTextField;
    OVActivityIndicator *m_activityIndicatorView;
    class QHBoxLayout *m_layout;
    int m_activityIndicatorWidth = 0;
    int m_spaceToActivityIndicator = 0;
    bool m_activityIndicatorVisible = false;
};
