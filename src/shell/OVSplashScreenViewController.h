#pragma once

#include <QImage>
#include <QWidget>

class OVActivityIndicator;
class QLabel;

// The first screen of the window while start-up runs: the company logo (a customer logo when
// one is present, else the product logo of the theme in force), a spinning indicator, and a
// line of start-up text shown only in testing mode.
class OVSplashScreenViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVSplashScreenViewController(QWidget *parent = nullptr);

    QLabel *orvantaLogoImageView() const { return m_orvantaLogoImageView; }
    OVActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    QLabel *logLabel() const { return m_logLabel; }
    QString logMessage() const { return m_logMessage; }
    void setLogMessage(const QString &message);

    // "Zaz-ArezOvedo.png" in the Documents folder, else the shipped "Zaz-ArezOvedo-<theme>",
    // else "OrvantaLogoNew_day" or "OrvantaLogoNew_night". Chosen once, when the screen is made.
    QImage updateCompanyLogo() const;
    // The name of the shipped logo that updateCompanyLogo chose; empty for the customer's file.
    QString companyLogoName() const { return m_companyLogoName; }

private:
    void viewDidLoad();
    QImage loadShippedImage(const QString &name) const;

    QLabel *m_orvantaLogoImageView;
    OVActivityIndicator *m_activityIndicator;
    QLabel *m_logLabel;
    QString m_logMessage;
    mutable QString m_companyLogoName;
};
