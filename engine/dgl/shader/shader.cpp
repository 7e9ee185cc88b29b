/*
 * Keeps one active shader and a separate stack of shader pointers, neither of which owns its
 * objects. Switching goes through setActive, which decides by type id whether a full end and begin
 * is needed. A shader being destroyed clears itself from both places through releaseIfActive.
 */
#include "dgl/shader/shader.h"

#include <algorithm>

namespace {

Shader* gActive = nullptr;

std::vector<Shader*>& stack()
{
   static std::vector<Shader*> s;
   return s;
}

} // namespace

Shader::~Shader() = default;

void Shader::releaseIfActive()
{
   if (gActive == this)
      setActive(nullptr, 0);
   // Done even when the shader is not active, since the stack may still hold its raw pointer.
   ShaderStack::remove(this);
}

bool Shader::setActive(Shader* shader, std::int32_t pass)
{
   if (!shader) {
      if (gActive)
         gActive->setDefaultState();
      gActive = nullptr;
      return false;
   }
   if (gActive && gActive->getTypeId() == shader->getTypeId()) {
      const bool result = shader->applyState(pass);
      gActive = shader;
      return result;
   }
   if (gActive)
      gActive->setDefaultState();
   shader->resetState();
   const bool result = shader->applyState(pass);
   // Recorded last, so during resetState and applyState getActive still answers the previous
   // shader.
   gActive = shader;
   return result;
}

Shader* Shader::getActive()
{
   return gActive;
}

void ShaderStack::push(Shader* shader)
{
   stack().push_back(shader);
}

void ShaderStack::pop()
{
   if (!stack().empty())
      stack().pop_back();
}

Shader* ShaderStack::top()
{
   return stack().empty() ? nullptr : stack().back();
}

std::size_t ShaderStack::size()
{
   return stack().size();
}

void ShaderStack::remove(const Shader* shader)
{
   auto& s = stack();
   s.erase(std::remove(s.begin(), s.end(), shader), s.end());
}

void ShaderStack::clear()
{
   stack().clear();
}
