#pragma once
// The name the user logged in with ("anna"), as the system knows it; empty
// when it cannot be told.

#include <QString>

QString LoginName();
