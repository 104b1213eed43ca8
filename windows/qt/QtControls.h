#pragma once
// What a Qt window's view does with any of its controls, whatever the window: the widgets
// are told apart by their Qt class. The window views (TQtView) hand their widgets to these.
#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;

void SetWidgetText(QWidget* widget, const std::string& text);
std::string WidgetText(const QWidget* widget);
void SetWidgetChecked(QWidget* widget, bool checked);
bool WidgetChecked(const QWidget* widget);
void SetWidgetItems(QWidget* widget, const std::vector<std::string>& items);
void InsertWidgetItem(QWidget* widget, int row, const std::string& text);
void RemoveWidgetItem(QWidget* widget, int row);
std::vector<int> WidgetSelectedRows(const QWidget* widget);
void SetWidgetCurrentIndex(QWidget* widget, int index);
int WidgetCurrentIndex(const QWidget* widget);
void SetWidgetMaximum(QWidget* widget, int maximum);
void SetWidgetPosition(QWidget* widget, int position);

// Connects the widget's edits (text, choice, check) to changed and its presses to clicked, each
// run guarded (SlotGuard.h); an empty function connects nothing.
void ConnectWidget(QWidget* widget, QObject* context, std::function<void()> changed, std::function<void()> clicked);
