// The mouse pointer hidden while a drawing sequence writes cells, shown again at the end
// of the scope only when it was shown at its start, so that nested drawings never bring
// it back too early.
#pragma once

class PointerHidden {
  public:
    PointerHidden();
    ~PointerHidden();
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;

  private:
    bool wasShown_;
};
