#include "app/application.h"
#include "player/transport.h"
#include "radio/station.h"
#include <QWidget>
