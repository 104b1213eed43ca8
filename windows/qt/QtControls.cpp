/*
 * Carries out the view's operations on plain QWidget pointers by finding out the widget's type at
 * run time. Each function tries the classes that offer the operation and ends in Unsupported if
 * none fits, so a control used in the wrong way shows up as an exception and not as a silent
 * no-op. ConnectWidget covers the other direction and turns the widgets' signals into the two
 * events, changed and clicked.
 */
#include "windows/qt/QtControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <stdexcept>

#include "windows/qt/QtText.h"
#include "windows/qt/SlotGuard.h"

namespace {

// [[noreturn]] lets functions with a result end in this call without a return statement. The
// message names operation, class and object, such as "SetText: not offered by QProgressBar
// ProgressBar1".
[[noreturn]] void Unsupported(const QWidget* widget, const char* what) {
  throw std::logic_error(std::string(what) + ": not offered by " + widget->metaObject()->className() + " " +
                         FromQ(widget->objectName()));
}

QStringList ToQList(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << ToQ(item);
  return list;
}

}  // namespace

void SetWidgetText(QWidget* widget, const std::string& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->setText(ToQ(text));
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->setPlainText(ToQ(text));
  // Takes effect only on an editable combo box; in others the text follows from the current item.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->setEditText(ToQ(text));
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->setText(ToQ(text));
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->setText(ToQ(text));
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->setTitle(ToQ(text));
  Unsupported(widget, "SetText");
}

std::string WidgetText(const QWidget* widget) {
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return FromQ(edit->text());
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) return FromQ(memo->toPlainText());
  // Gives the typed text of an editable combo box, otherwise the text of the current item.
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return FromQ(combo->currentText());
  if (auto* label = qobject_cast<const QLabel*>(widget)) return FromQ(label->text());
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return FromQ(button->text());
  Unsupported(widget, "Text");
}

void SetWidgetChecked(QWidget* widget, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->setChecked(checked);
  Unsupported(widget, "SetChecked");
}

bool WidgetChecked(const QWidget* widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->isChecked();
  Unsupported(widget, "Checked");
}

void SetWidgetItems(QWidget* widget, const std::vector<std::string>& items) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // addItems appends, so the old items have to go first. This also loses the current item, so an
    // index is to be set after the items.
    combo->clear();
    return combo->addItems(ToQList(items));
  }
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    list->clear();
    return list->addItems(ToQList(items));
  }
  Unsupported(widget, "SetItems");
}

// A row beyond the last one appends the item.
void InsertWidgetItem(QWidget* widget, int row, const std::string& text) {
  if (auto* list = qobject_cast<QListWidget*>(widget)) return list->insertItem(row, ToQ(text));
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->insertItem(row, ToQ(text));
  Unsupported(widget, "InsertItem");
}

void RemoveWidgetItem(QWidget* widget, int row) {
  if (auto* list = qobject_cast<QListWidget*>(widget)) {
    // takeItem removes the item from the list and hands its ownership to the caller, so it must be
    // deleted here. For a row that does not exist it returns null, and the delete does nothing.
    delete list->takeItem(row);
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->removeItem(row);
  Unsupported(widget, "RemoveItem");
}

// The rows come in ascending order. Whoever removes them one by one should start at the end: with
// rows 1 and 3, removing 1 first turns 3 into 2.
std::vector<int> WidgetSelectedRows(const QWidget* widget) {
  auto* list = qobject_cast<const QListWidget*>(widget);
  if (list == nullptr) Unsupported(widget, "SelectedRows");
  std::vector<int> rows;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) rows.push_back(row);
  return rows;
}

void SetWidgetCurrentIndex(QWidget* widget, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->setCurrentIndex(index);
  if (auto* list = qobject_cast<QListWidget*>(widget)) return list->setCurrentRow(index);
  Unsupported(widget, "SetCurrentIndex");
}

int WidgetCurrentIndex(const QWidget* widget) {
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentIndex();
  if (auto* list = qobject_cast<const QListWidget*>(widget)) return list->currentRow();
  Unsupported(widget, "CurrentIndex");
}

void SetWidgetMaximum(QWidget* widget, int maximum) {
  // If minimum and maximum are both 0, Qt shows a busy indicator instead of a share.
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) return bar->setMaximum(maximum);
  Unsupported(widget, "SetMaximum");
}

void SetWidgetPosition(QWidget* widget, int position) {
  // QProgressBar ignores a value outside its range, so callers have to limit it first, as
  // TProgressWindow::ShowProgress does.
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) return bar->setValue(position);
  Unsupported(widget, "SetPosition");
}

void ConnectWidget(QWidget* widget, QObject* context, std::function<void()> changed, std::function<void()> clicked) {
  auto connect = [context](auto* sender, auto signal, const std::function<void()>& body) {
    // An empty handler is not connected, since calling it on a signal would throw.
    if (body) ConnectGuarded(sender, signal, context, body);
  };
  // Must come before QAbstractButton, the base class of QCheckBox, or a check box would report
  // clicks instead of changes of its state. toggled also fires when the program sets the state.
  if (auto* check = qobject_cast<QCheckBox*>(widget)) return connect(check, &QCheckBox::toggled, changed);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return connect(button, &QAbstractButton::clicked, clicked);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return connect(edit, &QLineEdit::textChanged, changed);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return connect(memo, &QPlainTextEdit::textChanged, changed);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Picking an item in an editable combo box changes both index and text, so changed can run
    // more than once for one action and has to tolerate that.
    connect(combo, &QComboBox::currentIndexChanged, changed);
    return connect(combo, &QComboBox::editTextChanged, changed);
  }
  // Follows the current row, not the selection: selecting or deselecting rows while the current
  // one stays the same is not reported.
  if (auto* list = qobject_cast<QListWidget*>(widget)) return connect(list, &QListWidget::currentRowChanged, changed);
  // Labels, groups and progress bars report nothing.
}
