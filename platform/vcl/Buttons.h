// The bitmap button: a push button that may carry a picture. Ours carry none.
#pragma once

#include "StdCtrls.h"

class TBitBtn : public TButton {
  public:
    using TButton::TButton;
};
