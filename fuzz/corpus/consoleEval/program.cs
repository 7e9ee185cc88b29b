function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }
package P { function fib(%n) { return Parent::fib(%n); } };
activatePackage(P);
$r = fib(10) SPC "x" @ 'tag';
%o = new ScriptObject(Box) { a = 1; list[1, 2] = "b"; new Thing(In) { c = %o; }; };
Box.a++; %o.b[3] = Box.a * 2; Box.getId().getName();
switch$ (%o.a) { case "2" or "3": $s = 1; default: $s = 0; }
for (%i = 0; %i < 5; %i++) { $arr[%i] = %i; while (%i > 3) break; }
datablock SimDataBlock(Db : Box) { speed = 3; };
