in vec3 v_position;
in vec3 v_normal;
in vec4 v_color;

// Whether the fragment lies on the far wall. Unlike the winding, this holds in a mirrored view.
bool isInnerWall()
{
    vec3 facet = cross(dFdx(v_position), dFdy(v_position));
    return dot(facet, v_normal) * dot(facet, v_position) > 0.0;
}
