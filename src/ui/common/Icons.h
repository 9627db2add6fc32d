#pragma once

#include <QIcon>

// The program's pictures, drawn as vectors so they stay sharp at any screen scale.
namespace Icons {

// Node kinds of the directory tree: 0 community, 1 block, 2 indoor phone.
QIcon node(int kind);
QIcon card();

// States of a job in the transfer window's list: 0 in progress, 1 failed, 2 succeeded.
QIcon transferState(int image);

QIcon edit();
QIcon save();
QIcon remove();
QIcon down();
QIcon read();
QIcon verify();
QIcon clear();
QIcon exit();
QIcon application();

} // namespace Icons
