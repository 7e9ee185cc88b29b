function SimObject::hi(%this) { return %this.getId(); }
new SimGroup(G) { a = 1; new SimObject(K) { b[1] = 2; }; };
datablock SimDataBlock(D) { s = 3; };
$x = G.hi() @ K.b[1] SPC D.s;
package P { function SimObject::hi(%this) { return Parent::hi(%this) + 1; } };
switch$ ($x) { case "a": $y = 1; default: $y = 'tag'; }
G.delete();
