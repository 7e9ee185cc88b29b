// Billboarded shapes over a real loopback connection: the ghost loads the shape into an
// instance with its own material list and takes the first detail's bounds; an unknown shape
// leaves no instance; the clamp fields travel but leave the drawing alone.
#include "../../ts/shapeFixtures.h"
#include "fxFixture.h"

#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "game/fx/billboardedObject.h"
#include "sim/sceneGraphSeam.h"
#include "core/resourcePath.h"
#include "dgl/shader/shader.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>

using namespace fxtest;

namespace {

// Draws every primitive through one pass.
class PassShader final : public Shader {
public:
   Shader* clone() const override { return new PassShader(); }
   const char* getName() const override { return "PassShader"; }
   std::uint32_t getTypeId() const override { return hashPath("PassShader"); }
   // With a single pass that applyState always accepts, the number of draw calls follows from the
   // primitives alone.
   std::int32_t getPassCount() const override { return 1; }
   void resetState() override {}
   bool applyState(std::int32_t) override { return true; }
   void setDefaultState() override {}
   void setParameter(std::uint32_t, const ShaderParamValue&) override {}
   bool queryParameter(ShaderParamValue&, std::uint32_t) const override { return false; }
};

// The fixture serves one shape from an archive built in memory, so the tests need no game files.
// Server objects are made with object(), and pump carries their state over the connection to the
// ghosts that are then examined.
class BillboardedObjectNet : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      ArchiveWriter w;
      ASSERT_TRUE(w.add("shapes/base.dts", ShapeFixtures::makeShape()->write(), ArchiveFormat::Deflate));
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("shapes.qxa", w.build()));
      EngineResourceReaders readers;
      readers.createShape = &TSShape::createResource;
      readers.readShape = &TSShape::loadResource;
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      // The connection comes last: a ghost loads its shape when its data arrives, and by then the
      // archive must be mounted and the shape readers registered.
      connect();
   }
   void TearDown() override
   {
      // The order is the reverse of SetUp: the base fixture's part ends first, then the resource
      // manager goes, and last the archives it reads from.
      FxTest::TearDown();
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
   }
   // The fields are set as text through writeField before adopt, so the object already has its
   // shape name when it is adopted. EXPECT is used because ASSERT can't stand in a function that
   // returns a value.
   BillboardedObject* object(const char* shape, bool clampX)
   {
      auto* o = new BillboardedObject;
      o->writeField(StringTable::insert("shapeName"), nullptr, shape);
      o->writeField(StringTable::insert("clampX"), nullptr, clampX ? "1" : "0");
      o->writeField(StringTable::insert("translucent"), nullptr, "1");
      o->writeField(StringTable::insert("position"), nullptr, "4 5 6");
      EXPECT_TRUE(adopt(o));
      return o;
   }
};

TEST_F(BillboardedObjectNet, TheGhostDrawsTheShapeAndTheClampsChangeNothing)
{
   BillboardedObject* plain = object("shapes/base.dts", false);
   BillboardedObject* clamped = object("shapes/base.dts", true);
   EXPECT_EQ(plain->getShapeInstance(), nullptr) << "the server holds no instance";
   pump(4);
   auto* a = ghostOf<BillboardedObject>(plain);
   auto* b = ghostOf<BillboardedObject>(clamped);
   // These are ASSERTs because the pointers are dereferenced below.
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   ASSERT_NE(a->getShapeInstance(), nullptr);
   EXPECT_TRUE(a->getShapeInstance()->ownsMaterialList()) << "its own copy of the material list";
   EXPECT_TRUE(b->isClampX());
   EXPECT_TRUE(a->isTranslucent());
   EXPECT_TRUE(a->getWorldPosition().equal(Point3F(4, 5, 6)));
   Box3F detail;
   a->getShapeInstance()->getShape()->computeDetailBounds(0, detail);
   EXPECT_TRUE(a->getObjBox().minExtents.equal(detail.minExtents));
   EXPECT_TRUE(a->getObjBox().maxExtents.equal(detail.maxExtents));

   // The same drawing with and without the clamp, 10 units in front of a view down -z.
   PassShader shader;
   ShaderStack::push(&shader);
   gfxSetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
   gfxSetViewport(0, 0, 256, 256);
   // At z = -10 the shape lies between the near plane at 0.1 and the far plane at 100.
   const MatrixF world = MatrixF::fromTranslation(Point3F(0, 0, -10));
   std::vector<GfxGLCall> drawn[2];
   int i = 0;
   for (BillboardedObject* ghost : {a, b}) {
      gfxLoadMatrix(kGfxWorld, &world);
      gfxBeginFrame();
      // The recorded calls are cleared for each ghost, or the second list would also hold the
      // first ghost's drawing.
      mGL->clear();
      SceneRenderImage image;
      image.object = ghost;
      image.isTranslucent = false; // the fixture's quad is opaque
      // Identity transforms replace the position 4 5 6 that came from the server, so the shape
      // stays in front of the view.
      ghost->setWorldTransform(MatrixF());
      ghost->setRenderTransform(MatrixF());
      ghost->renderObject(image);
      drawn[i++] = mGL->named("glDrawElements");
      gfxEndFrame();
   }
   // The shader is a local variable, so it must be off the stack before this function returns.
   ShaderStack::pop();
   Shader::setActive(nullptr, 0); // the pass shader goes now
   // The count comes first because two empty lists would be equal too, and the comparison would
   // then prove nothing.
   EXPECT_EQ(drawn[0].size(), 2u) << "the quad and the skin";
   EXPECT_EQ(drawn[0], drawn[1]);
   EXPECT_FALSE(TSShapeInstance::smDrawOpaqueOnly) << "the pass switches are reset";
}

TEST_F(BillboardedObjectNet, AnUnknownShapeLeavesNoInstanceAndARenameReloads)
{
   // The mounted archive holds just shapes/base.dts, so this name can't be resolved.
   BillboardedObject* server = object("shapes/none.dts", false);
   pump(4);
   auto* ghost = ghostOf<BillboardedObject>(server);
   // The ghost itself must exist: a shape that fails to load costs the instance, not the object.
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getShapeInstance(), nullptr);
   SceneRenderImage image;
   image.object = ghost;
   ghost->renderObject(image); // draws nothing

   // The same ghost pointer is used after each rename, so the update has to change the existing
   // ghost in place. A valid name gives it an instance, and an empty one takes that instance away
   // again.
   server->writeField(StringTable::insert("shapeName"), nullptr, "shapes/base.dts");
   pump(2);
   EXPECT_NE(ghost->getShapeInstance(), nullptr);
   server->writeField(StringTable::insert("shapeName"), nullptr, "");
   pump(2);
   EXPECT_EQ(ghost->getShapeInstance(), nullptr);
}

} // namespace
