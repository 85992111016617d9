#pragma once
// Controller simulator (see sim*.cpp).
