#pragma once

#include "PreferenceFields.h"
#include "SettingsParameterStore.h"

#include <QDialog>
#include <QHash>

class QGroupBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ticksieve {

// The indicators' default parameters, one group per indicator on four tabs. Each field is named "I" + indicator
// number + position and tagged with the same pair; OK stores every field, Cancel nothing.
class frmPreferences : public QDialog
{
    Q_OBJECT

public:
    explicit frmPreferences(IndicatorParameterStore& store, QWidget* parent = nullptr);

    QTabWidget* TabStrip1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void btnOK_Click();
    void btnCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    QWidget* BuildPanel(const PreferenceTab& tab);
    QGroupBox* BuildGroup(const PreferenceGroup& group);
    QWidget* BuildField(const PreferenceField& field);
    void LoadFields();
    void SaveFields();

    static QString FieldText(QWidget* field);
    static void SetFieldText(QWidget* field, const QString& text);

    IndicatorParameterStore& store_;
    QHash<QObject*, PreferenceField> fieldOf_; // every field and, for lists, their line edits
    std::vector<QWidget*> fields_;             // in control order
};

// Shows the preferences window modally, owned by `owner`, over the program's settings. QDialog::Accepted after OK.
int ShowPreferences(CProgramSettings& settings, QWidget* owner);

} // namespace ticksieve
