/*
 * Registers two script flags as persistent fields and builds randomised camera shakes from four
 * numbers. The console method parses its arguments, makeShake fills in a new shake, and the shared
 * camera-effect manager takes it over.
 */
#include "combat/encounter/dialogManager.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "game/camera/cameraFX.h"
#include "math/mRandom.h"

#include <cstdlib>

IMPLEMENT_CONOBJECT(DialogManager);

namespace {

// Three draws; the first goes to z and the last to x.
Point3F scaledDraws(float scale)
{
   // Named locals fix the order of the draws; C++ leaves the evaluation order of constructor
   // arguments unspecified.
   MRandomLCG& random = MRandomLCG::shared();
   const float z = random.randF();
   const float y = random.randF();
   const float x = random.randF();
   return Point3F(scale * x, scale * y, scale * z);
}

} // namespace

void DialogManager::initPersistFields()
{
   Parent::initPersistFields();
   addField("inDialog", TypeBool, FieldOf(DialogManager, inDialog));
   addField("waiting", TypeBool, FieldOf(DialogManager, waiting));
}

std::unique_ptr<CameraShake> DialogManager::makeShake(float durationSeconds, float amplitude, float frequency,
                                                      float falloff)
{
   auto shake = std::make_unique<CameraShake>();
   shake->init();
   shake->duration = durationSeconds;
   // Amplitude draws before frequency, so swapping these lines would hand each the other's random
   // numbers.
   shake->amplitudeBase = scaledDraws(amplitude);
   shake->frequency = scaledDraws(frequency);
   shake->falloff = falloff;
   return shake;
}

ConsoleMethod(DialogManager, shake, void, 6, 6, "(duration, amplitude, frequency, falloff) - starts a camera shake.")
{
   (void)object;
   // Text that does not start with a number becomes 0, without an error.
   const auto number = [](const char* text) { return float(std::strtod(text, nullptr)); };
   CameraFXManager::shared().addFX(
       DialogManager::makeShake(number(argv[2]), number(argv[3]), number(argv[4]), number(argv[5])));
}
