#include "accounts/Account.h"

std::vector<TMailAccount> AccountTable;
