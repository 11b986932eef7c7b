#pragma once
// A number field that lets any integer be typed and brings it into range
// only when the field is left, as the dialogs' spin edits do.
#include <QSpinBox>

namespace qfb {

class TSpinEdit final : public QSpinBox {
 public:
  // noNumber: what the field reads as while its text is no number.
  TSpinEdit(QWidget* parent, int minimum, int maximum, int step, int noNumber);

  // The number the field holds now, brought into range.
  int Value() const;

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;

 private:
  int NoNumber_;
};

}  // namespace qfb
