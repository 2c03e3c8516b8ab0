#pragma once

// The "Post Pit Car" window (TfrmPostPitCar, one instance "frmPostPitCar"): the post-pit markers of
// the track maps (the team car's pit-stop time and range, which are the program's, and a second
// car's row with its own colour; the marker colour and width of the main map) and a fuel editor
// for one car. The logic is PostPitForm's; the window copies its edit texts in and out.

#include "app/core/windowregistry.h"
#include "reports/pitfuel/core/postpitform.h"
#include "trackmap/postpit.h"
#include "ui/shapewidget.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TfrmMain;

struct PostPitWindowServices
{
    PostPitContext Form;
    // The main map's post-pit colour and width, and its commands that set them.
    std::function<int32_t()> mapColour;
    std::function<int()> mapSize;
    std::function<void()> setMapColour;
    std::function<void()> setMapSize;
};

// A combo box that hands its list a chance to refill before it drops down.
class PostPitCarBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

class TfrmPostPitCar : public QWidget, public AnalysisWindow
{
public:
    TfrmPostPitCar(PostPitWindowServices services, QWidget* parent);

    PostPitForm& Form() { return form_; }
    QLineEdit* Edit(const QString& name) const { return edits_.value(name); }
    ShapeWidget* shpPPS = nullptr;
    ShapeWidget* shpPPS2 = nullptr;
    QLabel* labPPS = nullptr;
    QLabel* Label1 = nullptr;
    PostPitCarBox* cbxCarNumber = nullptr;
    QPushButton* btnApply = nullptr;
    QMenu* ppmPPS = nullptr;
    ShapeWidget* ActiveShape = nullptr;

    // The status tick: the team car's number while its edit has no focus.
    void ShowTeamCar(const QString& number);
    // The popup's commands on ActiveShape.
    void SetPPSWidth();
    void SetColor();
    // The edit `name` left (as its editingFinished does).
    void EditLeft(const QString& name);
    void SelectCar();
    void Apply();

    // AnalysisWindow
    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    void LoadSettings(const IniFile& ini, const QString& section) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* AddEdit(const QString& name, const QString& label, int row, int column, const QString& text = {});
    void ReadTexts();
    void ShowTexts();
    void SizeSamples();
    void SecondMarkerFromControls();

    PostPitWindowServices services_;
    PostPitForm form_;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> titles_;
};

// Registers the window's factory (the start-up placeholder goes) and fills the status tick's hook.
void InstallPostPitCar(TfrmMain& main);
