/*
 * Answers modal windows from inside their own event loops, while the test that opened them is
 * still blocked in a click or a call. A repeating timer looks for the active modal window and
 * schedules one answer for it. Message boxes are recorded and then closed with a queued or default
 * button, file dialogs with queued names. Answers must therefore be queued before the window
 * opens. A window that cannot be answered is closed with a test failure, so the run does not hang.
 */
#include "tests/gui/ModalAnswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

TModalAnswerer::TModalAnswerer() {
  timer_.setInterval(2);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

void TModalAnswerer::Answer(std::initializer_list<QMessageBox::StandardButton> buttons) {
  answers_.insert(answers_.end(), buttons);
}

void TModalAnswerer::ChooseFiles(std::vector<std::string> files) { files_.push_back(std::move(files)); }

void TModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // The timer may tick again before the scheduled answer has run; handled_ keeps the same window
  // from being answered twice.
  if (modal == nullptr || modal == handled_) return;
  // Answered from a timer of its own: an answer may open the next modal window, which
  // this timer must then be free to see. The same dialog object may come back later.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    handled_ = modal;
    QTimer::singleShot(0, box, [this, box] {
      AnswerBox(box);
      handled_ = nullptr;
    });
  } else if (qobject_cast<QFileDialog*>(modal) != nullptr) {
    handled_ = modal;
    QTimer::singleShot(0, modal, [this, modal] {
      AnswerFileDialog(modal);
      handled_ = nullptr;
    });
  }
}

void TModalAnswerer::AnswerBox(QMessageBox* box) {
  seen.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
  QAbstractButton* button =
      box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok) : box->button(QMessageBox::No);
  // A queued answer replaces the default even if the box lacks that button; the result is then
  // null and reported below.
  if (!answers_.empty()) {
    button = box->button(answers_.front());
    answers_.pop_front();
  }
  if (button == nullptr) {
    ADD_FAILURE() << "no button to answer \"" << seen.back().text << "\"";
    box->done(0);
    return;
  }
  button->click();
}

void TModalAnswerer::AnswerFileDialog(QWidget* modal) {
  auto* dialog = static_cast<QFileDialog*>(modal);
  // No queued entry and an empty entry both cancel, but only the latter is used up.
  if (files_.empty() || files_.front().empty()) {
    if (!files_.empty()) files_.pop_front();
    dialog->reject();
    return;
  }
  // The dialog takes names relative to its directory, several of them each in quotes.
  const QFileInfo first(QString::fromStdString(files_.front().front()));
  // Only the first file's directory is set and the others go in by bare name, so all files of one
  // choice must share a directory.
  dialog->setDirectory(first.absolutePath());
  QStringList quoted;
  for (const std::string& file : files_.front())
    quoted << '"' + QFileInfo(QString::fromStdString(file)).fileName() + '"';
  files_.pop_front();
  auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (nameEdit == nullptr) {
    ADD_FAILURE() << "file dialog without its name field";
    dialog->reject();
    return;
  }
  // A single name goes in without its quotes: mid(1, size - 2) cuts "a.txt" from 7 characters to
  // 5.
  nameEdit->setText(quoted.size() == 1 ? quoted.front().mid(1, quoted.front().size() - 2) : quoted.join(' '));
  // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the file
  // dialog's version still runs.
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the names itself
  if (dialog->isVisible()) {
    ADD_FAILURE() << "file dialog did not take " << nameEdit->text().toStdString();
    dialog->reject();
  }
}
