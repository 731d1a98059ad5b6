// The thirteen fields by name, in the record's order: defined with the record.
#pragma once

#include "store/book/address_record.h"
