// The game's math types, for modules that do not bring the engine's own
// definitions: three floats each, in this order, with no padding. GetVector
// and GetAngle hand out references to these; PushVector and PushAngle copy
// them into new values.
#pragma once

class Vector {
 public:
  float x, y, z;
};

class QAngle {
 public:
  float pitch, yaw, roll;
};

static_assert(sizeof(Vector) == 12 && sizeof(QAngle) == 12, "three floats, no padding");
