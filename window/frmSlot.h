// The question which slot to open, for an archive of slots (bsnes's .bsz)
// that holds more than one: the slots' names in a list, OK and Cancel.
// Only such files bring it up.
#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace vantrel {

class frmSlot : public QDialog {
    Q_OBJECT
public:
    // Builds the window for the archive `file` and its `names`, owned by
    // `owner`, without showing it; the first slot is selected.
    frmSlot(QWidget* owner, const std::filesystem::path& file, const std::vector<std::string>& names);

    // Asks modally over `owner`: the slot chosen, as the archive names it,
    // or none for Cancel.
    static std::optional<std::string> Choose(QWidget* owner, const std::filesystem::path& file,
                                             const std::vector<std::string>& names);

    // The slot selected in the list, or none.
    std::optional<std::string> Selected() const;

private:
    void CreateWidgets(const std::filesystem::path& file);
    void LayOutWidgets();
    void ConnectSignals();

    std::vector<std::string> slots_;
    QLabel* lblSlot_ = nullptr;
    QListWidget* lstSlot_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace vantrel
