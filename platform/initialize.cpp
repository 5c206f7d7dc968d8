/*
 * Routes fatal errors to the linked backend's message box.
 */
#include "platform/fatal.h"
#include "platform/platform.h"

void initialize_platform() { set_message_box_function(show_message_box); }
