/*
 * Gives each page a widget that fills its tab, for the form to be built on.
 */
#include "pages/page.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *formWidgetIn(QWidget *tab)
{
    auto *widget = new QWidget;
    // With `tab` as parent the layout is installed on the tab, and adding the widget reparents it
    // to the tab, which then owns both.
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return widget;
}
