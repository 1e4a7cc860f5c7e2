#include "viewmodels/BaseViewModel.h"
