#pragma once

#include "common/WindowShell.h"

// Matrix input: a whole block of indoor phones generated in one command.
class Tfrm_equipeach : public WindowShell
{
    Q_OBJECT

public:
    explicit Tfrm_equipeach(QWidget *parent = nullptr);
};
