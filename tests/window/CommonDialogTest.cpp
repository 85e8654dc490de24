// The open-file dialog layer: filter conversion, the path it keeps, and
// the real file dialog's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "CommonDialog.h"
#include "ModalHelper.h"

namespace vantrel {
namespace {

struct FilterCase {
    const char* name;
    const char* filter;
    const char* nameFilter;
};

class NameFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilterTest, TurnsPairsIntoQtNameFilters) {
    EXPECT_EQ(NameFilterFromFilter(QString::fromUtf8(GetParam().filter)).toStdString(), GetParam().nameFilter);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilterTest,
    ::testing::Values(FilterCase{"OnePair", "Zsnes Save State|*.zs*|", "Zsnes Save State (*.zs*)"},
                      FilterCase{"NoClosingBar", "Zsnes Save State|*.zs*", "Zsnes Save State (*.zs*)"},
                      FilterCase{"TwoPairs", "Text|*.txt|All|*.*|", "Text (*.txt);;All (*.*)"},
                      FilterCase{"TwoPatterns", "Pictures|*.bmp;*.png|", "Pictures (*.bmp *.png)"},
                      FilterCase{"DescriptionAlone", "Lonely|", ""},
                      FilterCase{"TrailingDescription", "Text|*.txt|Lonely", "Text (*.txt)"},
                      FilterCase{"EmptyPattern", "Empty||", ""}, FilterCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Records what the dialog was asked and answers as told.
class ScriptedChooser final : public FileChooser {
public:
    explicit ScriptedChooser(std::optional<QString> answer) : answer_(std::move(answer)) {}
    std::optional<QString> ChooseFileToOpen(QWidget* owner, const QString& nameFilter) override {
        owner_ = owner;
        nameFilter_ = nameFilter;
        return answer_;
    }
    std::optional<QString> answer_;
    QWidget* owner_ = nullptr;
    QString nameFilter_;
};

TEST(CommonDialogTest, ShowOpenPassesOwnerAndFilterAndLeavesFileNameToTheCaller) {
    auto chooser = std::make_unique<ScriptedChooser>(QStringLiteral("/states/b.zs1"));
    ScriptedChooser* seen = chooser.get();
    CommonDialog dialog(std::move(chooser));
    dialog.SetFilter(QStringLiteral("Zsnes Save State|*.zs*|"));
    dialog.SetFileName(QStringLiteral("/states/a.zst"));
    QWidget owner;

    EXPECT_EQ(dialog.ShowOpen(&owner), QStringLiteral("/states/b.zs1"));
    EXPECT_EQ(seen->owner_, &owner);
    EXPECT_EQ(seen->nameFilter_, QStringLiteral("Zsnes Save State (*.zs*)"));
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/states/a.zst"));

    seen->answer_ = std::nullopt;
    EXPECT_FALSE(dialog.ShowOpen(&owner).has_value());
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/states/a.zst"));
}

TEST(CommonDialogTest, StartsWithAnEmptyFileName) {
    CommonDialog dialog(std::make_unique<ScriptedChooser>(std::nullopt));
    EXPECT_TRUE(dialog.FileName().isEmpty());
}

// The real dialog: modal to its owner, existing files only, the filter
// given, no title of its own; accepting gives the full path, cancelling nothing.
TEST(DialogFileChooserTest, RealDialogIsModalToItsOwnerAndTakesExistingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("slot.zs3"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    auto* probe = new QCheckBox(QStringLiteral("probe"), &owner);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    for (const bool accept : {true, false}) {
        bool inspected = false;
        test::WhenModalAppears([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            inspected = true;
            EXPECT_EQ(dialog->parentWidget(), &owner);
            // While it is up, a click in the owner goes nowhere.
            QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
            EXPECT_FALSE(probe->isChecked());
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Zsnes Save State (*.zs*)")});
            if (accept) {
                // selectFile() leaves the name box alone while it has the focus.
                if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
                dialog->setDirectory(dir.path());
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        DialogFileChooser chooser;
        const auto chosen = chooser.ChooseFileToOpen(&owner, QStringLiteral("Zsnes Save State (*.zs*)"));
        EXPECT_TRUE(inspected);
        // Once it is gone, the owner takes clicks again.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
        EXPECT_TRUE(probe->isChecked());
        probe->setChecked(false);
        if (accept)
            EXPECT_EQ(chosen, path);
        else
            EXPECT_FALSE(chosen.has_value());
    }
}

}  // namespace
}  // namespace vantrel
