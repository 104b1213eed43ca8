/*
 * Defines the global run state and its starting values.
 */
#include "app/RunState.h"

TRunFlags RunFlags;
TMailRequest MailRequest;
std::string versionText;
int32_t readTimeout = 3000;
int64_t mailSize = 0;
