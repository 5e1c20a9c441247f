#pragma once

namespace ticksieve {

// Whether an editor control is shown and usable. The layouts set only some
// of these, so after a run of choices they depend on the choices before.
struct ControlLook
{
    bool Shown = true;
    bool Enabled = true;

    bool operator==(const ControlLook&) const = default;
};

} // namespace ticksieve
