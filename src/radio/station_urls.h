#pragma once

#include <QString>

namespace tarnel {

// The address a homepage is opened with: "http://" put in front when it names no scheme; empty when it is
// empty or its scheme is not http, https or ftp.
QString HomepageToOpen(const QString& homepage);

// A typed stream address with its scheme and host in lower case. The path, query and the user's name and
// password keep their case: servers tell "/Live" and "/live" apart.
QString LowerSchemeAndHost(const QString& address);

} // namespace tarnel
