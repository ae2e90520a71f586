#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
