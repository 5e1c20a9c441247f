#pragma once
// One TickSieve per desktop session: the first start holds a name on the session bus, and a
// later start asks the holder to come to the front instead of starting a second copy.

#include "ShellPlatform.h"

#include <QObject>

#include <functional>

namespace ticksieve {

inline constexpr const char* kInstanceService = "org.ticksieve.TickSieve";
inline constexpr const char* kInstancePath = "/TickSieve";
inline constexpr const char* kInstanceInterface = "org.ticksieve.TickSieve";

class SingleInstance : public QObject, public ProgramInstance
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ticksieve.TickSieve")
public:
    // True for the first start in the session (or without a session bus): it now holds the name.
    // False when another start holds it; that one has been asked to come to the front.
    bool Claim() override;
    void OnActivate(std::function<void()> activate) override { activate_ = std::move(activate); }

public slots:
    Q_SCRIPTABLE void Activate();

private:
    std::function<void()> activate_;
};

} // namespace ticksieve
