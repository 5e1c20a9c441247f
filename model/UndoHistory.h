#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace ticksieve {

// The steps a user can take back and take again. It holds the state after the
// last completed step (the present) and, apart from it, the states before each
// earlier step and after each step that was taken back.
//
// Record() is called after every user action: when the state differs from the
// present, the present becomes an undo step and the redo steps are dropped.
// Rebase() takes a change that is no step of its own (selecting a line to
// edit, a save) into the present without a step. Past the limit the oldest
// step is dropped, one state at a time, so a long history costs no pause.
template <typename State> class UndoHistory
{
public:
    explicit UndoHistory(std::size_t limit, State present = State()) : limit_(limit), present_(std::move(present)) {}

    const State& Present() const { return present_; }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }
    std::size_t Limit() const { return limit_; }

    // True when state made a new step.
    bool Record(State state)
    {
        if (state == present_)
            return false;
        undo_.push_back(std::exchange(present_, std::move(state)));
        redo_.clear();
        while (undo_.size() > limit_)
            undo_.pop_front();
        return true;
    }

    void Rebase(State state) { present_ = std::move(state); }

    // The state to show after taking the last step back; null when there is none.
    const State* Undo()
    {
        if (undo_.empty())
            return nullptr;
        redo_.push_back(std::exchange(present_, std::move(undo_.back())));
        undo_.pop_back();
        return &present_;
    }

    const State* Redo()
    {
        if (redo_.empty())
            return nullptr;
        undo_.push_back(std::exchange(present_, std::move(redo_.back())));
        redo_.pop_back();
        return &present_;
    }

    // Changes every state kept, the present included: for a fact that no longer
    // holds in any of them.
    template <typename Change> void ChangeEvery(Change change)
    {
        change(present_);
        for (State& state : undo_)
            change(state);
        for (State& state : redo_)
            change(state);
    }

private:
    std::size_t limit_;
    State present_;
    std::deque<State> undo_;
    std::deque<State> redo_;
};

} // namespace ticksieve
