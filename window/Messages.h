// The main window's message boxes, behind a small interface so that tests
// can record them instead of waiting for a click.
#pragma once

#include <QString>

class QWidget;

namespace vantrel {

class Messages {
public:
    virtual ~Messages() = default;
    // The state was written to its file.
    virtual void Saved(QWidget* owner) = 0;
    // Loading or saving failed; `text` says why and what to do.
    virtual void Problem(QWidget* owner, const QString& text) = 0;
};

// Modal message boxes with one OK button, waiting until dismissed.
class BoxMessages final : public Messages {
public:
    void Saved(QWidget* owner) override;
    void Problem(QWidget* owner, const QString& text) override;
};

}  // namespace vantrel
