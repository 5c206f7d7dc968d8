// Where a picture lands in a window and how a pointer position there maps back
// to picture pixels. Pure arithmetic, shared by the backends.
#pragma once

#include "platform/platform.h"

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest whole factor by which the picture fits the output, at least 1.
int whole_factor(int output_width, int output_height, int picture_width, int picture_height);

// The picture's rectangle in an output of the given size for a layout. Fitted:
// as large as fits with the aspect kept, centred (bars at the sides or top and
// bottom).
PictureRect place_picture(PictureLayout layout, int output_width, int output_height, int picture_width,
                          int picture_height);

// A pointer position in the output back to picture pixels. Unscaled layouts
// keep the position as it is, the whole-factor layout divides it by its
// factor; stretched and fitted ones are mapped and held inside the picture.
void map_to_picture(PictureLayout layout, const PictureRect& rect, int picture_width, int picture_height,
                    int& x, int& y);

// A wheel movement in notches (fractions from fine wheels) to the message's
// delta: 120 a notch, positive away from the user, held to 16 bits.
int wheel_delta(float notches, bool flipped);
