/*
 * Sets the placeholder and turns on the line edit's clear button.
 */
#include "ui/OVSearchBar.h"

#include <QCoreApplication>

OVSearchBar::OVSearchBar(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QCoreApplication::translate("Localizable", "Search"));
    setClearButtonEnabled(true);
}
