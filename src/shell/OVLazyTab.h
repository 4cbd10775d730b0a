#pragma once

#include <QWidget>
#include <functional>
#include <utility>

// Stands in the tab bar controller for a tab whose screens are not built yet. It carries the
// tab's item (title, icon, badge) from the start, so the tab bar is complete at once, and makes
// the real tab (a navigation controller around the module's root screen) the first time it is
// asked: when the tab is first shown, or when a module needs its root screen for a link or a
// favourite. The controller then puts the real tab in its place. Main thread only.
class OVLazyTab : public QWidget
{
    Q_OBJECT
public:
    // Makes the real tab and hands it over to the caller; it gives the tab its item.
    using Builder = std::function<QWidget *()>;

    explicit OVLazyTab(QWidget *parent = nullptr);
    ~OVLazyTab() override;

    void setBuilder(Builder builder) { m_builder = std::move(builder); }

    bool isBuilt() const { return m_built; }
    // The real tab, made once; later calls (and a builder that made nothing) give null.
    QWidget *build();

private:
    Builder m_builder;
    bool m_built = false;
};
