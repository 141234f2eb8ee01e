// The one walk cursor that Model, Chain and Residue each keep for their
// first / next walks. Two walks of one container cannot be nested: a nested
// walk that runs to its end leaves the outer walk's next step after the
// end, which checked builds stop with a message instead of silently cutting
// the outer walk short. Loops that must nest use the containers'
// position-based access instead.
#pragma once

#if !defined(NDEBUG) || defined(VALIDATION_SANITIZED)
#define MODEL_WALK_CHECKS 1
#else
#define MODEL_WALK_CHECKS 0
#endif

// Reports the misuse on standard error and aborts.
[[noreturn]] void walk_after_end(const char* container);

class WalkCursor {
  public:
    explicit WalkCursor(const char* container) : container_(container) {}

    // Each move takes the number of positions and gives the new position,
    // or -1 where the walk has nothing (the position then stays).
    int First(int count) {
        ended_ = false;
        if (count <= 0) return -1;
        return position_ = 0;
    }
    int Next(int count) {
        if (MODEL_WALK_CHECKS && ended_) walk_after_end(container_);
        if (position_ < 0 || position_ + 1 >= count) {
            ended_ = true;
            return -1;
        }
        return ++position_;
    }
    int Last(int count) {
        ended_ = false;
        if (count <= 0) return -1;
        return position_ = count - 1;
    }
    int Prev(int count) {
        if (position_ <= 0 || position_ >= count) return -1;
        ended_ = false;
        return --position_;
    }
    int Position() const { return position_; }
    // Places the cursor (-1: nowhere) without starting or ending a walk.
    void Set(int position) {
        position_ = position;
        ended_ = false;
    }

  private:
    const char* container_;
    int position_ = -1;
    bool ended_ = false;
};
